function r = trackaudit_results(varargin)
%TRACKAUDIT_RESULTS trackaudit's results by name (TRACKAUDITRESULTS).
r = trackauditresults(varargin{:});
end
