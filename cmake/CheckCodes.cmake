# Refuses a comparison of an option code with an integer literal: the stages
# ask the named values and predicates of core/codes.h (symmetric(p),
# level(p) == Level::ordinal, keepsFixed(p.INITX)) instead. Comments and
# string literals (the messages name the codes, "(NWE=0)") are not code and
# are skipped; core/codes.h itself is where the integers get their names.
#
# Run as: cmake -DSOURCE_DIR=... "-DFOLDERS=a;b" [-DSTAMP=...] -P CheckCodes.cmake
set(codes "NWE|NSIM|NWC|NDTYP|NPS|NDEG|INITXC|INITX|INITWS|INITW|NOULB|NPT|NPH|NDT")
set(op "==|!=|<=|>=|<|>|%")
# CODE op literal, and literal op CODE (with or without an object: PB.NWE, s.NWC).
set(code_first "(^|[^A-Za-z0-9_])(${codes})[ \t]*(${op})[ \t]*-?[0-9]")
set(literal_first "(^|[^A-Za-z0-9_.])-?[0-9]+[ \t]*(${op})[ \t]*([A-Za-z_][A-Za-z0-9_]*\\.)?(${codes})($|[^A-Za-z0-9_])")

set(bad "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    if(rel STREQUAL "core/codes.h")
      continue()
    endif()
    file(STRINGS "${f}" lines REGEX "(${codes})")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
      string(REGEX REPLACE "'([^'\\\\]|\\\\.)*'" "''" code "${code}")
      string(REGEX REPLACE "//.*$" "" code "${code}")
      if(code MATCHES "${code_first}" OR code MATCHES "${literal_first}")
        string(STRIP "${line}" shown)
        string(APPEND bad "  ${rel}: ${shown}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  message(FATAL_ERROR "Option codes compared with integer literals (use the names of core/codes.h):\n${bad}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "codes checked\n")
endif()
