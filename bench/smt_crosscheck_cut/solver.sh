#!/bin/sh
# A solver that its time limit stops in the middle of a reply: it answers
# the first check, prints the start of its model and spins until the CPU
# limit ends it.
printf 'sat\n(\n  (define-fun x () (_ BitVec 8)'
while :; do :; done
