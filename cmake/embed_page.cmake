# Writes a GResource description of every file of the built page and compiles it to C source.
# Every file is stored compressed; the host serves the decompressed bytes.
if(NOT EXISTS "${PAGE_DIR}/index.html")
    message(FATAL_ERROR "The page is not built: ${PAGE_DIR}/index.html is missing (run npm run build)")
endif()
file(GLOB_RECURSE files RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/kavilo/thoughts/page\">\n")
foreach(f IN LISTS files)
    string(APPEND xml "    <file compressed=\"true\">${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${OUT_DIR}/page_resources.xml" "${xml}")
execute_process(
    COMMAND ${COMPILER} --sourcedir=${PAGE_DIR} --generate-source --target=${OUT_DIR}/page_resources.c
            ${OUT_DIR}/page_resources.xml
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "glib-compile-resources failed")
endif()
