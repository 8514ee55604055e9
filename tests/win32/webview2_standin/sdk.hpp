#pragma once
// The Windows and WebView2 SDK headers, in the order the SDK needs them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <WebView2.h>
