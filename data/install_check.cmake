# Installs into a staging folder (DESTDIR) and checks what a desktop needs is there and valid: the
# program, its .desktop entry, AppStream metainfo and icons. Run by CTest:
#   cmake -DBUILD_DIR=… -DSTAGE=… -DPREFIX=… -P install_check.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
set(root "${STAGE}${PREFIX}")
set(expected
    bin/kavilo
    share/applications/com.kavilo.thoughts.desktop
    share/metainfo/com.kavilo.thoughts.metainfo.xml
    share/icons/hicolor/scalable/apps/com.kavilo.thoughts.svg)
foreach(size 16 24 32 48 64 128 256 512)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/com.kavilo.thoughts.png)
endforeach()
foreach(f IN LISTS expected)
    if(NOT EXISTS "${root}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

file(READ "${root}/share/applications/com.kavilo.thoughts.desktop" entry)
if(NOT entry MATCHES "\nExec=${PREFIX}/bin/kavilo %f\n")
    message(FATAL_ERROR "the entry does not start the installed program:\n${entry}")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${root}/share/applications/com.kavilo.thoughts.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
endif()
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --explain "${root}/share/metainfo/com.kavilo.thoughts.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate:\n${out}")
endif()
message(STATUS "installed and valid: ${root}")
