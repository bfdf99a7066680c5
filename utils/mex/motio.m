%MOTIO The MOT benchmark's text format (plug-in).
%   [M, LINES] = MOTIO('read', TEXT, NAME) parses the characters TEXT of a MOT file
%   (one box a line: frame, id, left, top, width, height, conf, x, y, z; 6
%   to 10 numbers separated by commas or white space; blank lines skipped)
%   into an n-by-k double matrix, one row a line and one column a field, k
%   the most fields on a line (NaN where a line has fewer); LINES holds the
%   line number of each row (blank lines are skipped). A line that
%   breaks a rule (frame a whole number from 1 to 2^31-1; id, box and conf
%   finite; width and height >= 0), or holds a NUL character, raises
%   mttk:motio:badLine, naming NAME and the line and quoting it.
%
%   [M, LINES] = MOTIO('readfile', FILE) reads the file FILE so, a UTF-8
%   byte-order mark at its start skipped. Only a regular file is read: a
%   missing file, a folder, a FIFO or a device (which could block the read
%   for good) raises mttk:motio:cannotRead naming FILE and what it is.
%   A quoted line shows each byte outside printable ASCII as \xNN.
%
%   TEXT = MOTIO('write', B) formats the n-by-6 or n-by-7 boxes B (frame,
%   id, left, top, width, height[, score]) as result lines
%   "frame,id,left,top,width,height,score,-1,-1,-1", each number in the
%   shortest form that reads back as the same double. A row that READMOT
%   would refuse, or whose id is not a whole number below 2^53 in
%   magnitude, raises mttk:motio:outOfRange naming the row and the value.
%
%   MOTIO('write', B, FILE) writes those lines to FILE (created or
%   emptied); a failed open, write, flush or close raises
%   mttk:motio:cannotWrite with the system's reason. READMOT reads files through 'readfile';
%   WRITEMOT calls this form.
%
%   [S, KEYS, NAME] = MOTIO('seqinfo', FILE) reads a sequence's seqinfo.ini
%   as an ini file: S is [seqLength frameRate imWidth imHeight] (KEYS names
%   them), NaN where the file gives none; NAME is the value of its key
%   name ('' where there is none). Keys count in the section
%   [Sequence] (or before any section), in any case; lines starting with
%   ';' or '#' are comments; values are decimal numbers ('2.5e1' is 25):
%   seqLength a whole number from 1 to 2^31-1, the others finite and > 0.
%   A line that is none of these, a key given twice, or a value that is
%   not such a number raises mttk:motio:badLine naming FILE and the line
%   (bytes outside ASCII quoted as \xNN); a file that cannot be read,
%   mttk:motio:cannotRead.
%
%   See also READMOT, WRITEMOT.

function varargout = motio(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:motio:notBuilt', ['motio: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
