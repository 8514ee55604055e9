#pragma once
// The WebView2 SDK's header, the one place that includes it.
#include <windows.h>
#include <objbase.h>

#include <WebView2.h>
