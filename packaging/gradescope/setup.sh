#!/bin/sh
# Gradescope runs this once when it builds the autograder's image. kestrin-grade is linked
# statically and needs nothing installed.
chmod +x /autograder/source/kestrin-grade /autograder/source/run_autograder
