// jsdom lays nothing out: every element is 0 x 0, so a list that renders only the rows in view
// would render none. Give elements a window's size, as a browser would for the lists' scroll areas.
Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 720 });
Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1100 });
