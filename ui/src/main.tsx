import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import './styles/index.css';
import { currentWindowLabel } from './bridge';
import { HudPage } from './components/HudPage';
import { MainPage } from './components/MainPage';

const isHud = currentWindowLabel() === 'hud';
// Set before the first render, so that the HUD window never draws an opaque frame.
if (isHud) document.documentElement.classList.add('hud');

createRoot(document.getElementById('root')!).render(<StrictMode>{isHud ? <HudPage /> : <MainPage />}</StrictMode>);
