# The trees of a real application's size that the many-files installers pack
# (included by build_installers.cmake with MANY set):
#   many_files_tree(ROOT VARIANT BINARIES)
# writes 5,010 files in 315 nested folders below ROOT: 15 modules of 4 areas
# of 4 parts; 20 files in each part (the first empty, the last with umlauts
# in its name), 3 in each area, 2 in each module, and the three MB-sized
# binaries of the folder BINARIES in modul0. The variants:
#   1   the first version
#   1b  the first with 51 files (1%) changed: modul7/bereich0/teil0..2
#   2   1b with modul3 renamed to modul3-neu, modul5/bereich1/teil2 dropped
#       (20 files) and 25 files added in modul14/neu
function(many_files_tree root variant binaries)
  foreach(m RANGE 14)
    set(module "modul${m}")
    if(variant STREQUAL "2" AND m EQUAL 3)
      set(module "modul3-neu")
    endif()
    foreach(f RANGE 1)
      file(WRITE "${root}/${module}/liesmich${f}.txt" "Modul ${m}, Datei ${f}\n")
    endforeach()
    foreach(b RANGE 3)
      foreach(f RANGE 2)
        file(WRITE "${root}/${module}/bereich${b}/info${f}.txt" "Bereich ${m}.${b}, Datei ${f}\n")
      endforeach()
      foreach(t RANGE 3)
        set(part "${root}/${module}/bereich${b}/teil${t}")
        if(variant STREQUAL "2" AND m EQUAL 5 AND b EQUAL 1 AND t EQUAL 2)
          continue()
        endif()
        set(version "1")
        if(NOT variant STREQUAL "1" AND m EQUAL 7 AND b EQUAL 0 AND t LESS 3)
          set(version "2")
        endif()
        file(WRITE "${part}/leer.dat" "")
        set(line "Teil ${m}.${b}.${t} der Anwendung, Version ${version}\n")
        set(text "${line}")
        foreach(f RANGE 1 18)
          string(APPEND text "${line}")
          file(WRITE "${part}/datei${f}.txt" "${text}")
        endforeach()
        file(WRITE "${part}/Größe über ${m}.txt" "Ärger ${m}.${b}.${t}, Version ${version}\n")
      endforeach()
    endforeach()
  endforeach()
  if(variant STREQUAL "2")
    foreach(f RANGE 1 25)
      file(WRITE "${root}/modul14/neu/zusatz${f}.txt" "Neu in Version 2: ${f}\n")
    endforeach()
  endif()
  file(COPY "${binaries}/" DESTINATION "${root}/modul0")
endfunction()
