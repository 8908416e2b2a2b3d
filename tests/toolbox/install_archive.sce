// Installs the toolbox archive named by VANTRA_ARCHIVE with Scilab's module
// manager, from the local file and without network access.
atomsSetConfig("offline", "True");
installed = atomsInstall(getenv("VANTRA_ARCHIVE"), "user");
assert_checkequal(installed(1), "vantra");
assert_checktrue(atomsIsInstalled("vantra"));
mprintf("installed: %s %s in %s\n", installed(1), installed(2), installed(4));
