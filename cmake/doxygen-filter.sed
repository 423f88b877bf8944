# Header comments are plain "//" lines above a declaration, or a "//" after
# it on the same line; Doxygen reads them as "///" and "///<". A section
# divider ("// ---- songs ----") documents nothing and stays a plain comment.
/^[[:space:]]*\/\/ ----/b
s#^\([[:space:]]*\)//\([^/]\)#\1///\2#
s#^\([[:space:]]*\)//$#\1///#
s#\([;,{}]\)[[:space:]]*//\([^/]\)#\1 ///<\2#
