// Put ahead of the real jpeglib.h in the Windows build of JUCE's image module.
//
// JUCE includes jpeglib.h inside its own namespace and then names that namespace's `boolean`.
// With mingw, <windows.h> has already declared `::boolean`, so jpeglib declares none of its own
// and the name would be missing: give the including namespace the same type.
#include_next <jpeglib.h>

typedef ::boolean boolean;
