// Run in a fresh session after the module manager installed the toolbox: it
// was loaded at startup, solves, tells its version and opens its help.
assert_checktrue(atomsIsLoaded("vantra"));
expected = getenv("VANTRA_VERSION");
assert_checkequal(vantra_version(), expected);
rand("seed", 1); grand("setsd", 1);
A = sprand(200, 40, 0.05) + [speye(40, 40); spzeros(160, 40)];
b = A * ones(40, 1);
[x, iter] = vantra_rifgmresba(A, b);
assert_checktrue(norm(A' * (b - A * x)) < 1e-5 * norm(A' * b));
// The module was taken from the installed toolbox, not from a build folder.
assert_checktrue(strindex(atomsGetInstalledPath("vantra"), "atoms") <> []);
if getscilabmode() <> "NWNI" then
    global %helps;
    k = find(%helps(:, 2) == "vantra");
    assert_checkequal(size(k, "*"), 1);
    jar = %helps(k, 1) + "/scilab_en_US_help.jar";
    assert_checktrue(isfile(jar));
    assert_checktrue(strindex(jar, "/atoms/vantra/" + expected + "/jar") <> []);
    help("vantra_gmresba");
    help("vantra");
    mprintf("help chapter: %s\n", jar);
end
mprintf("vantra %s: installed, solved in %d iterations\n", vantra_version(), iter);
