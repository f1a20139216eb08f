# Builds one installer per manifest of a folder with makesetup:
#   cmake -DMAKESETUP=... -DSTUB=setup.exe -DMANIFESTS=folder -DOUT=folder
#         [-DEXTRA=file;file] [-DRANDOM=name] [-DICON=name] [-DLARGE=name]
#         [-DLARGE_SIZE=size] [-DSTORED=name] [-DSTORED_MIB=n] [-DMANY=ON] [-DSIGN=ON]
#         -P build_installers.cmake
# RANDOM names a file of 200000 random bytes made beside the sources, which
# the compressor can only store; ICON an icon file (32 and 16 pixels) drawn
# by ImageMagick; LARGE a file of LARGE_SIZE (truncate's size, default 256M)
# zeros made there (at once, as a sparse file): a long run from a small
# installer; STORED a file of STORED_MIB (default 64) MiB of random bytes,
# which makes an installer, and so a setup copy, that large. MANY writes the
# trees of many_files.cmake beside the sources: many1, many1b and many2, each
# with the same three binaries of 1, 2 and 3 MB of random bytes.
# With SIGN, each installer is also signed by osslsigncode into NAME-signed.exe
# with a throwaway certificate made by openssl (OUT/signing/cert.pem).
# The manifests and their sources are copied into OUT/sources first, with the
# EXTRA files (programs built by the test tree) beside them.
if(NOT EXISTS "${MAKESETUP}")
  message(FATAL_ERROR "makesetup not found at ${MAKESETUP}: build the native tree first")
endif()
set(sources "${OUT}/sources")
file(REMOVE_RECURSE "${sources}")
file(COPY "${MANIFESTS}/" DESTINATION "${sources}")
foreach(extra ${EXTRA})
  file(COPY "${extra}" DESTINATION "${sources}")
endforeach()
if(RANDOM)
  execute_process(COMMAND openssl rand -out "${sources}/${RANDOM}" 200000 RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl could not make ${RANDOM}")
  endif()
endif()
if(ICON)
  execute_process(COMMAND convert -size 32x32 gradient:red-blue -define icon:auto-resize=32,16
                          "${sources}/${ICON}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ImageMagick could not draw ${ICON}")
  endif()
endif()
if(STORED)
  if(NOT STORED_MIB)
    set(STORED_MIB 64)
  endif()
  math(EXPR stored_bytes "${STORED_MIB} * 1048576")
  execute_process(COMMAND openssl rand -out "${sources}/${STORED}" ${stored_bytes} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl could not make ${STORED}")
  endif()
endif()
if(LARGE)
  if(NOT LARGE_SIZE)
    set(LARGE_SIZE 256M)
  endif()
  execute_process(COMMAND truncate -s ${LARGE_SIZE} "${sources}/${LARGE}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "truncate could not make ${LARGE}")
  endif()
endif()
if(MANY)
  include("${CMAKE_CURRENT_LIST_DIR}/many_files.cmake")
  set(binaries "${OUT}/many-binaries")
  file(REMOVE_RECURSE "${binaries}")
  file(MAKE_DIRECTORY "${binaries}")
  foreach(size 1 2 3)
    execute_process(COMMAND openssl rand -out "${binaries}/programm${size}.bin" ${size}000000
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "openssl could not make programm${size}.bin")
    endif()
  endforeach()
  foreach(variant 1 1b 2)
    many_files_tree("${sources}/many${variant}" ${variant} "${binaries}")
  endforeach()
endif()
file(GLOB manifests "${sources}/*.toml")
foreach(manifest ${manifests})
  get_filename_component(name ${manifest} NAME_WE)
  execute_process(COMMAND "${MAKESETUP}" build "${manifest}" -o "${OUT}/${name}.exe" --stub "${STUB}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "makesetup build ${manifest} failed")
  endif()
endforeach()

if(SIGN)
  set(signing "${OUT}/signing")
  file(MAKE_DIRECTORY "${signing}")
  execute_process(COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 2
                          -subj "/CN=Trelvik Test Publisher"
                          -keyout "${signing}/key.pem" -out "${signing}/cert.pem"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl could not make the test certificate")
  endif()
  foreach(manifest ${manifests})
    get_filename_component(name ${manifest} NAME_WE)
    file(REMOVE "${OUT}/${name}-signed.exe")
    execute_process(COMMAND osslsigncode sign -certs "${signing}/cert.pem" -key "${signing}/key.pem"
                            -n "${name}" -in "${OUT}/${name}.exe" -out "${OUT}/${name}-signed.exe"
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "osslsigncode could not sign ${OUT}/${name}.exe")
    endif()
  endforeach()
endif()
