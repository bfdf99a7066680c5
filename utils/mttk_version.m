function v = mttk_version
%MTTK_VERSION The version of mttk, as a character vector.
%   V = MTTK_VERSION returns the release of the plug-ins and helpers on the
%   path, for example '0.2.0' (major.minor.patch). Cite this version with
%   the software (see CITATION.cff).
%
%   Example:
%     fprintf('mttk %s\n', mttk_version)
v = '0.2.0';
end
