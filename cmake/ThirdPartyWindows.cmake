# What the Windows build takes from outside Debian: the WebView2 SDK (NuGet), the brotli decoder's
# sources (npm) and simdjson's single-header sources (Debian's source archive). Each is restored by its script under build/ and found through a cache variable; a
# machine without dotnet or npm points the variable at a folder of its own.

function(qm_restored_folder variable script check description)
  if(NOT EXISTS "${${variable}}/${check}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script}
      OUTPUT_VARIABLE folder ERROR_VARIABLE error RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0 OR NOT EXISTS "${folder}/${check}")
      message(FATAL_ERROR "${description} not found at ${${variable}} and scripts/${script} failed:\n${error}\n"
                          "Set ${variable} to a folder that holds ${check}.")
    endif()
    set(${variable} "${folder}" CACHE PATH "${description}" FORCE)
  endif()
endfunction()

set(QM_WEBVIEW2_SDK "${PROJECT_SOURCE_DIR}/build/webview2-sdk/packages/microsoft.web.webview2/1.0.4314.35"
    CACHE PATH "The WebView2 SDK (the NuGet package's folder)")
qm_restored_folder(QM_WEBVIEW2_SDK restore-webview2-sdk.sh build/native/include/WebView2.h "The WebView2 SDK")

set(QM_BROTLI_SOURCE "${PROJECT_SOURCE_DIR}/build/brotli-source/2.4.5/brotli/c"
    CACHE PATH "The brotli library's C sources (its \"c\" folder)")
qm_restored_folder(QM_BROTLI_SOURCE restore-brotli-source.sh dec/decode.c "The brotli sources")

# The brotli decoder, compiled by the cross compiler; the same library Debian ships for Linux.
enable_language(C)
file(GLOB qm_brotli_dec_sources ${QM_BROTLI_SOURCE}/common/*.c ${QM_BROTLI_SOURCE}/dec/*.c)
add_library(qm_brotli_dec STATIC ${qm_brotli_dec_sources})
target_include_directories(qm_brotli_dec SYSTEM PUBLIC ${QM_BROTLI_SOURCE}/include)
target_compile_options(qm_brotli_dec PRIVATE -w)

set(QM_SIMDJSON_SOURCE "${PROJECT_SOURCE_DIR}/build/simdjson-source/3.0.1"
    CACHE PATH "simdjson 3.0.1's single-header sources (simdjson.h, simdjson.cpp)")
qm_restored_folder(QM_SIMDJSON_SOURCE restore-simdjson-source.sh simdjson.cpp "The simdjson sources")

# simdjson, compiled by the cross compiler; the same release Debian ships for Linux. It picks the
# fastest of its kernels for the processor at run time, as Debian's library does.
add_library(qm_simdjson STATIC ${QM_SIMDJSON_SOURCE}/simdjson.cpp)
target_include_directories(qm_simdjson SYSTEM PUBLIC ${QM_SIMDJSON_SOURCE})
target_compile_options(qm_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS qm_simdjson)

# The WebView2 header: a system include (its pragmas warn otherwise), with a forwarding header for
# the one include whose case differs from MinGW's file name.
set(qm_webview2_shim ${CMAKE_BINARY_DIR}/webview2-shim)
# Written only when its content changes: a new time stamp would rebuild everything that includes it.
file(CONFIGURE OUTPUT ${qm_webview2_shim}/EventToken.h CONTENT "#pragma once\n#include <eventtoken.h>\n")
add_library(qm_webview2_sdk INTERFACE)
target_include_directories(qm_webview2_sdk SYSTEM INTERFACE ${QM_WEBVIEW2_SDK}/build/native/include ${qm_webview2_shim})
set(QM_WEBVIEW2_LOADER ${QM_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
