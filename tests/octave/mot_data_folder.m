function root = mot_data_folder()
%MOT_DATA_FOLDER The folder of real MOT sequences that some tests read.
%   ROOT = MOT_DATA_FOLDER() is the environment variable MTTK_MOT where it is
%   set, else the folder shared/data/mot15 beside the checkout. The data
%   cannot ship with mttk, so the tests that read it skip where it is absent.
root = getenv('MTTK_MOT');
if isempty(root)
  here = fileparts(mfilename('fullpath'));
  root = fullfile(here, '..', '..', '..', 'shared', 'data', 'mot15');
end
end
