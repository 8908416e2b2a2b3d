// <-- CLI SHELL MODE -->
// The demo solves a Harwell-Boeing matrix named by VANTRA_DEMO_MATRIX with all
// seven commands (the demo's own variables must not hide the functions that
// ReadHBSparse calls).
data = getenv("VANTRA_DATA_DIR", "");
if data == "" | ~isdir(data) then
    mprintf("skipped: the shared data folder is absent\n");
    return;
end
demo = get_absolute_file_path("demo.tst") + "../../demos/all_commands.dem.sce";
setenv("VANTRA_DEMO_MATRIX", data + "/hb/illc1033.rra");
id = diary(TMPDIR + "/vantra_demo.txt", "new");
exec(demo, -1);
diary(id, "close");
setenv("VANTRA_DEMO_MATRIX", "");
out = strcat(mgetl(TMPDIR + "/vantra_demo.txt"), ascii(10));
assert_checktrue(strindex(out, "m = 1033, n = 320") <> []);
assert_checktrue(strindex(out, "vantra_nrsorgmresba") <> []);
assert_checkequal(strindex(out, "error"), []);
