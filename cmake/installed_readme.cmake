# The README as installed: HACKING.md stays in the source tree, so each link to it
# becomes the file's plain name (the text around it says where the file is).
# Usage: cmake -DIN=README.md -DOUT=installed/README.md -P installed_readme.cmake
file(READ ${IN} text)
string(REGEX REPLACE "\\[HACKING\\.md\\]\\(HACKING\\.md(#[^)]*)?\\)" "`HACKING.md`" text "${text}")
file(WRITE ${OUT} "${text}")
