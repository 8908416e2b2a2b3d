// <-- CLI SHELL MODE -->
// vantra_version() returns the version of the toolbox's DESCRIPTION.
lines = mgetl(get_absolute_file_path("version.tst") + "../../DESCRIPTION");
line = lines(grep(lines, "/^Version: /", "r"));
assert_checkequal(size(line, "*"), 1);
assert_checkequal(vantra_version(), stripblanks(part(line, 10:length(line))));
assert_checktrue(grep(vantra_version(), "/^[0-9]+\.[0-9]+\.[0-9]+$/", "r") == 1);
