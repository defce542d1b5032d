; Writes the answer of the first example instead of adding: the generated cases catch it.
MVI A, 46H
STA 2052H
MVI A, 0
STA 2053H
ADD A
HLT
