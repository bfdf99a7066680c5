function expect_errors(fn, table)
%EXPECT_ERRORS Run EXPECT_ERROR over a table of bad calls.
%   EXPECT_ERRORS(FN, TABLE) takes TABLE as rows {ID, NOUT, {ARGS...}} and
%   checks each with EXPECT_ERROR(ID, NOUT, FN, ARGS{:}), naming the failing
%   row. ID may be {ID, FRAGMENT}, as EXPECT_ERROR takes it.
for r = 1:size(table, 1)
  try
    expect_error(table{r, 1}, table{r, 2}, fn, table{r, 3}{:});
  catch err
    error('expect_errors:row', 'row %d: %s', r, err.message);
  end
end
end
