function r = trackauditresults(Xgt, Ygt, Xres, Yres, td)
%TRACKAUDITRESULTS TRACKAUDIT's twenty results as a struct of named fields.
%   R = TRACKAUDITRESULTS(XGT, YGT, XRES, YRES, TD) calls TRACKAUDIT with
%   the same arguments (targets as rows, frames as columns, full or sparse)
%   and names its results as its help lists them: MOTA, MOTP, missRate,
%   falsePositiveRate, mismatchRate, mismatchesPerTargetFrame, misses,
%   falsePositives, mismatches, correspondences, falsePositiveIds,
%   mostlyTracked, partiallyTracked, mostlyLost, recall, precision,
%   falseAlarmsPerFrame, MOTAL and matchDistances (the eighteenth result,
%   reserved, is left out). Read results by these names, never by position.
%
%   See also TRACKAUDIT, SCORETRACKS.
names = {'MOTA', 'MOTP', 'missRate', 'falsePositiveRate', 'mismatchRate', ...
         'mismatchesPerTargetFrame', 'misses', 'falsePositives', 'mismatches', ...
         'correspondences', 'falsePositiveIds', 'mostlyTracked', 'partiallyTracked', ...
         'mostlyLost', 'recall', 'precision', 'falseAlarmsPerFrame', 'reserved', 'MOTAL', ...
         'matchDistances'};
out = cell(1, numel(names));
[out{:}] = trackaudit(Xgt, Ygt, Xres, Yres, td);
r = rmfield(cell2struct(out, names, 2), 'reserved');
end
