# Every Python process that the tests start under make test: only the
# modules of the packages scripts/install-deps.sh installs (see
# mttk_import_guard).
import mttk_import_guard

mttk_import_guard.install()
