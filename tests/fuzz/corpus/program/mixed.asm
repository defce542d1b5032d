START:
mvi a, 5 ; five
loop:
  DCR A
  JNZ loop
  RST 7
  [A+B+4]
"str\n"
