# Copies the framework's headers into OUT/vell/ for installing, their own
# includes renamed from "framework/..." to "vell/...", the name they have in an
# installed SDK.
#   cmake -DSOURCE=framework -DLIST=headers.txt -DOUT=... -DSTAMP=... -P StageHeaders.cmake
file(READ "${LIST}" headers)
file(REMOVE_RECURSE "${OUT}")
foreach(h ${headers})
  file(READ "${SOURCE}/${h}" text)
  string(REGEX REPLACE "(#[ \t]*include[ \t]*[\"<])framework/" "\\1vell/" text "${text}")
  string(REGEX MATCH "#[ \t]*include[ \t]*[\"<]framework/[^\n]*" left "${text}")
  if(left)
    message(FATAL_ERROR "${h}: an include the SDK cannot rename: ${left}")
  endif()
  file(WRITE "${OUT}/vell/${h}" "${text}")
endforeach()
file(TOUCH "${STAMP}")
