// <-- CLI SHELL MODE -->
// The toolbox's messages are translated through its own catalogue.
setlanguage("fr_FR");
if getlanguage() <> "fr_FR" then
    error("the fr_FR locale is not available on this machine");
end
A = sparse([1 0; 1 1; 0 1]);
assert_checkerror("vantra_gmresba(A, [1; 2])", ..
    "vantra_gmresba : l''entrée 2 doit avoir le même nombre de lignes que l''entrée 1 ", 204);
assert_checkerror("vantra_gmresba(full(A), [1; 2; 3])", ..
    "vantra_gmresba : l''entrée 1 doit être une matrice creuse ", 204);
setlanguage("en_US");
