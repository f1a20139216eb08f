# Builds an installer at makesetup's default level from 8 MB of real text:
# the Python sources of the machine in name order, cut into files of 5, 2 and
# 1 MB (enough blocks that libdeflate writes its rarer code-length sequences).
#   cmake -DMAKESETUP=... -DSTUB=setup.exe -DOUT=folder -P real_text_installer.cmake
# Writes OUT/sources/python-*.txt with their manifest and OUT/realtext.exe.
set(text "${OUT}/text")
file(REMOVE_RECURSE "${text}")
file(MAKE_DIRECTORY "${text}")
execute_process(
  COMMAND sh -c "find /usr/lib/python3* -name '*.py' -type f 2>/dev/null | LC_ALL=C sort | xargs cat | head -c 8000000 > all.txt"
  WORKING_DIRECTORY "${text}" RESULT_VARIABLE result)
file(SIZE "${text}/all.txt" size)
if(NOT result EQUAL 0 OR size LESS 8000000)
  message(FATAL_ERROR "fewer than 8 MB of Python sources under /usr/lib/python3*")
endif()
execute_process(
  COMMAND sh -c "head -c 5000000 all.txt > python-a.txt && tail -c +5000001 all.txt | head -c 2000000 > python-b.txt && tail -c 1000000 all.txt > python-c.txt && rm all.txt"
  WORKING_DIRECTORY "${text}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot cut the Python sources into files")
endif()
file(WRITE "${text}/realtext.toml" "name = \"RealText\"\nversion = \"1.0\"\n")
foreach(name python-a.txt python-b.txt python-c.txt)
  file(APPEND "${text}/realtext.toml" "\n[[file]]\nsource = \"${name}\"\nname = \"${name}\"\n")
endforeach()
set(MANIFESTS "${text}")
include(${CMAKE_CURRENT_LIST_DIR}/build_installers.cmake)
file(REMOVE_RECURSE "${text}")
