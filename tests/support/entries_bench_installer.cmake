# Builds the installation benchmark's installer with makesetup at its default
# level from 50 MiB in 10 files: datei0, 2, 4, 6, 8.bin are 5 MiB each of real
# text (the Python sources of the machine in name order), datei1, 3, 5, 7,
# 9.bin 5 MiB each of random bytes, which the compressor can only store.
#   cmake -DMAKESETUP=... -DSTUB=setup.exe -DOUT=folder -P entries_bench_installer.cmake
# Writes OUT/sources/datei*.bin with their manifest and OUT/entries.exe.
set(files "${OUT}/files")
file(REMOVE_RECURSE "${files}")
file(MAKE_DIRECTORY "${files}")
set(part 5242880)
math(EXPR needed "5 * ${part}")
execute_process(
  COMMAND sh -c "find /usr/lib/python3* -name '*.py' -type f 2>/dev/null | LC_ALL=C sort | xargs cat | head -c ${needed} > text.all"
  WORKING_DIRECTORY "${files}" RESULT_VARIABLE result)
file(SIZE "${files}/text.all" size)
if(NOT result EQUAL 0 OR size LESS needed)
  message(FATAL_ERROR "fewer than ${needed} bytes of Python sources under /usr/lib/python3*")
endif()
file(WRITE "${files}/entries.toml" "name = \"EntriesBench\"\nversion = \"1.0\"\n")
foreach(i RANGE 0 9)
  math(EXPR half "${i} % 2")
  math(EXPR skip "${i} / 2 * ${part} + 1")
  if(half EQUAL 0)
    set(command "tail -c +${skip} text.all | head -c ${part} > datei${i}.bin")
  else()
    set(command "openssl rand -out datei${i}.bin ${part}")
  endif()
  execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${files}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot make datei${i}.bin")
  endif()
  file(APPEND "${files}/entries.toml" "\n[[file]]\nsource = \"datei${i}.bin\"\nname = \"datei${i}.bin\"\n")
endforeach()
file(REMOVE "${files}/text.all")
set(MANIFESTS "${files}")
include(${CMAKE_CURRENT_LIST_DIR}/build_installers.cmake)
file(REMOVE_RECURSE "${files}")
