# Delay-loaded imports for the Windows tree: an import library whose entries
# load their DLL on the first call (through the delay-load helper of
# mingw-w64's runtime), made at configure time from the DLL's regular import
# library, so that it lists every function the regular one has.
#   delay_import_library(VARIABLE dll)  sets VARIABLE to the library's path
find_program(SETUP_DLLTOOL NAMES ${TOOL_PREFIX}-dlltool dlltool REQUIRED)

function(delay_import_library variable dll)
  find_library(regular_${dll} NAMES lib${dll}.a ${dll} REQUIRED)
  set(folder ${CMAKE_BINARY_DIR}/delay_imports)
  set(def ${folder}/${dll}.def)
  set(library ${folder}/lib${dll}_delay.a)
  if(NOT EXISTS ${library} OR ${regular_${dll}} IS_NEWER_THAN ${library})
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${regular_${dll}}
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" entries "${symbols}")
    set(text "LIBRARY ${dll}.dll\nEXPORTS\n")
    foreach(entry ${entries})
      string(REPLACE " I __imp_" "" name "${entry}")
      string(APPEND text "${name}\n")
    endforeach()
    file(WRITE ${def} "${text}")
    execute_process(COMMAND ${SETUP_DLLTOOL} --input-def ${def} --dllname ${dll}.dll
                            --output-delaylib ${library}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(${variable} ${library} PARENT_SCOPE)
endfunction()
