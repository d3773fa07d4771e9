# Every name README.md's architecture section gives in backticks that looks
# like an identifier (a class, function, target, SQL function, variable) is
# found in the code: under src/ for the libraries' rows, under tests/,
# bench/, packaging/, fuzz/ or the CMake files for theirs. The map names
# what exists.
#   cmake -DROOT=<source folder> -P readmeNames.cmake
file(READ ${ROOT}/README.md readme)
string(FIND "${readme}" "## Architecture" start)
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REGEX MATCHALL "`[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*`" names "${section}")
list(REMOVE_DUPLICATES names)
file(GLOB_RECURSE sources ${ROOT}/src/* ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.txt
     ${ROOT}/bench/* ${ROOT}/packaging/* ${ROOT}/fuzz/* ${ROOT}/cmake/*)
list(APPEND sources ${ROOT}/CMakeLists.txt)
set(all "")
foreach(f ${sources})
  file(READ ${f} text)
  string(APPEND all "${text}")
endforeach()
set(missing "")
foreach(n ${names})
  string(REPLACE "`" "" n "${n}")
  string(REPLACE "::" ";" parts "${n}")
  foreach(p ${parts})
    string(FIND "${all}" "${p}" at)
    if(at EQUAL -1)
      list(APPEND missing ${n})
      break()
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "README.md names what the code does not hold: ${missing}")
endif()
list(LENGTH names count)
message(STATUS "${count} names of the README's map found in the code")
