#pragma once
// The page script's steps that look at the screen as the user's pointer meets it (see page.hpp):
//   drag-region <view> <l> <t> <r> <b>  the page marks that rectangle (logical pixels of the page)
//                                     "-webkit-app-region: drag"
//   hit-test <view> edges|grid        logs "HIT", for points of the view's window (its edges and
//                                     corners, 1 pixel inside, its centre and its header; or a grid
//                                     over it): the window WindowFromPoint gives there, its top-level
//                                     window and its answer to WM_NCHITTEST
//   drag <view> <point> <dx> <dy>     asks the suite to drag with the real mouse from a point of the
//                                     hit test by (dx, dy): logs "DRAG <n> <x> <y> <x2> <y2>" and
//                                     waits (20 s at most) for the file drag-done-<n>
//   measure <view> <tag>              logs "MEASURE <view> <tag>" with the window's rectangle
#include <optional>
#include <string>

#include "objects.hpp"

namespace standin {

// Runs or continues one of those steps on the view `v` (named `alias` in the script): nullopt for a
// verb that is not one of them, else true when done and false while it waits; `failure` is set
// when the step cannot be done.
std::optional<bool> run_pointer_step(const std::string& verb, WebView* v, const std::string& alias,
                                     const std::string& rest, double waited, std::string& failure);

}  // namespace standin
