function bytes = freememory()
% The memory free for arrays, in bytes: Octave's memory() tells it where
% the system does; elsewhere (MATLAB on Linux, for one) it is taken as
% unlimited and the host's own allocation is the only check. Toolkit
% functions whose results grow with a frame number in a file ask it before
% making them: an allocation the system grants but cannot back would get
% the host killed instead of raising an error.
bytes = Inf;
try
  user = memory();
  bytes = user.MemAvailableAllArrays;
catch
end
end
