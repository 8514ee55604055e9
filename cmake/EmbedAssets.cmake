# qm_embed_assets(<target> <folder> <function>)
# Builds the static library <target> holding every file under <folder> as one brotli stream, keyed by
# its absolute URL path ("/index.html"), and the function qm::config::<function>() that returns the
# table. The streams are made at build time and linked into the executable with .incbin, so the
# table needs neither a generator program nor a text form of the bytes.
find_program(QM_BROTLI brotli REQUIRED)

function(qm_embed_assets target folder function)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${out})
  set(streams)
  set(symbols "")
  set(blobs "")
  set(entries "")
  set(i 0)
  foreach(rel IN LISTS files)
    set(stream ${out}/${i}.br)
    # --no-copy-stat: the stream takes the time it is written, not its source's (to the second),
    # which would leave it older than its source and make every build compress it again.
    add_custom_command(OUTPUT ${stream}
      COMMAND ${QM_BROTLI} --quality=11 --force --no-copy-stat --output=${stream} ${folder}/${rel}
      DEPENDS ${folder}/${rel}
      COMMENT "Compressing page file /${rel}"
      VERBATIM)
    list(APPEND streams ${stream})
    set(sym qm_asset_${target}_${i})
    string(APPEND symbols "extern \"C\" const std::uint8_t ${sym}_begin[];\nextern \"C\" const std::uint8_t ${sym}_end[];\n")
    string(APPEND blobs "    \".globl ${sym}_begin\\n.globl ${sym}_end\\n${sym}_begin:\\n.incbin \\\"${stream}\\\"\\n${sym}_end:\\n\"\n")
    string(APPEND entries "      {\"/${rel}\", ${sym}_begin, static_cast<std::size_t>(${sym}_end - ${sym}_begin)},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  set(source ${out}/${function}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT [[
// Made by the build from the page's files; every entry is one brotli stream.
#include <cstdint>

#include "shell/application.hpp"

#if defined(_WIN32)
#define QM_ASSET_SECTION ".section .rdata,\"dr\"\n"
#else
#define QM_ASSET_SECTION ".section .rodata\n"
#endif

@symbols@
asm(QM_ASSET_SECTION
@blobs@    ".text\n");

namespace qm::config {

shell::AssetTable @function@() {
  return shell::AssetTable{{
@entries@  }};
}

}  // namespace qm::config
]] @ONLY)
  add_library(${target} STATIC ${source})
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${streams}")
  target_link_libraries(${target} PUBLIC qm_shell_api)
endfunction()
