# The step oracle's other half: steps a native program built at -O0 -g through its main in gdb,
# line by line (next, which stays in main), and writes each stop's line and `info locals` to a
# file, one JSON line a stop. The program reads the file STEPS_INPUT; STEPS_OUTPUT is written.
# gdb -q -batch -nx -x gdb-steps.py PROGRAM
import json
import os

import gdb

gdb.execute("set pagination off")
gdb.execute("set confirm off")
# An array in full, each element written out.
gdb.execute("set print repeats unlimited")
gdb.execute("set print elements unlimited")
gdb.execute("break main")
gdb.execute("run < {} > /dev/null".format(os.environ["STEPS_INPUT"]))
with open(os.environ["STEPS_OUTPUT"], "w") as stops:
    while True:
        try:
            frame = gdb.selected_frame()
        except gdb.error:  # the program has ended
            break
        if frame.name() != "main":  # returned from main
            break
        line = frame.find_sal().line
        local_values = gdb.execute("info locals", to_string=True)
        stops.write(json.dumps({"line": line, "locals": local_values}) + "\n")
        try:
            gdb.execute("next", to_string=True)
        except gdb.error:
            break
