# The headers' comments as the reference reads them: each line comment becomes a documentation
# comment ("//" before a declaration, "///<" after a member on its line), with the characters
# that start documentation commands or markup (\ @ < > & # $ %), and a "::" that begins a name,
# taken literally, so that a comment reads as written ("\xNN", "<prefix>", "#include", "::open").
/^[[:space:]]*\/\/ /{
  s/[\\@<>&#$%]/\\&/g
  s/\([^[:alnum:]_>]\)::/\1\\::/g
  s/^\([[:space:]]*\)\/\/ /\1\/\/\/ /
  b
}
/^[[:space:]]*\/\/$/{
  s/\/\/$/\/\/\//
  b
}
/^[^/]*[;{},)][[:space:]]*\/\/ /{
  h
  s/^\([^/]*[;{},)][[:space:]]*\)\/\/ .*$/\1/
  x
  s/^[^/]*[;{},)][[:space:]]*\/\/ //
  s/[\\@<>&#$%]/\\&/g
  s/^::/\\::/
  s/\([^[:alnum:]_>]\)::/\1\\::/g
  x
  G
  s/\n/\/\/\/< /
}
