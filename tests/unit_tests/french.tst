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
    ["vantra_gmresba : l''entrée 1 doit être une matrice creuse "; ..
     "vantra_gmresba : Type erroné de l''argument d''entrée n°1 : on attend une matrice creuse réelle, on a reçu une matrice réelle."], 204);
// The count checks are translated too.
assert_checkerror("vantra_gmresba(A)", ..
    "vantra_gmresba : Nombre erroné d''arguments d''entrée : de 2 à 6 attendus.", 77);
assert_checkerror("[a, b, c, d, e] = vantra_rifgmresab(A, [1; 2; 3])", ..
    "vantra_rifgmresab : Nombre erroné d''arguments de sortie : de 1 à 4 attendus.", 78);
setlanguage("en_US");
