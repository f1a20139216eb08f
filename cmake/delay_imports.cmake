# Delay-loaded imports for the Windows tree: an import library in LLVM's short
# form, made at configure time from the DLL's regular import library so that
# it lists every function the regular one has. Linked before the regular one
# with LLVM's linker and its --delayload=DLL, its entries load the DLL on the
# first call (through the delay-load helper of mingw-w64's runtime); the
# linker keeps the table of resolved addresses writable. (The long form that
# GNU dlltool writes cannot be delay-loaded by LLVM's linker, and its own
# delay-load form puts that table among read-only data there.)
#   delay_import_library(VARIABLE dll)  sets VARIABLE to the library's path
find_program(SETUP_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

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
    execute_process(COMMAND ${SETUP_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -D ${dll}.dll
                            -l ${library}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(${variable} ${library} PARENT_SCOPE)
endfunction()
