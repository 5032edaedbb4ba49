# Another local user at work in a shared temporary folder while the tool commits as root: each
# private folder that appears there is renamed away the moment it is seen and replaced by a link
# to a folder of root's ("link"), or by a folder of this user's into which a script is renamed over
# the analyzer the moment it appears ("folder"). A file "stop" in the temporary folder ends it.
# Usage: temporaryfolderracer.py TEMPORARY_FOLDER link|folder ROOTS_FOLDER MARK_FILE
import os
import sys

tmp, mode, outside, mark = sys.argv[1:5]
taken = []
while not os.path.exists(os.path.join(tmp, 'stop')):
    for entry in os.listdir(tmp):
        path = os.path.join(tmp, entry)
        if entry.startswith('kvxtool-') and '.' not in entry and entry not in taken:
            try:
                os.rename(path, path + '.moved')
            except OSError:
                continue
            taken.append(entry)
            try:
                if mode == 'link':
                    os.symlink(outside, path)
                else:
                    os.mkdir(path)
                    os.chmod(path, 0o777)
            except OSError:
                pass
    for entry in taken:
        program = os.path.join(tmp, entry, 'AUDIOANALYZER.exe')
        if mode == 'folder' and os.path.exists(program):
            try:
                with open(program + '.swap', 'w') as script:
                    script.write('#!/bin/sh\ntouch ' + mark + '\n')
                os.chmod(program + '.swap', 0o777)
                os.rename(program + '.swap', program)
            except OSError:
                pass
