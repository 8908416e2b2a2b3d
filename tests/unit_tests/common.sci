// Shared problems and checks of the toolbox's Scilab tests.
function [A, b] = vantra_tall_problem()
    rand("seed", 7);
    A = sprand(200, 50, 0.1) + [speye(50, 50); spzeros(150, 50)];
    b = ones(200, 1);
endfunction

function [A, b] = vantra_wide_problem()
    [T, unused] = vantra_tall_problem();
    A = T';
    b = A * ones(200, 1);
endfunction

function r = vantra_nrel(A, b, x)
    r = norm(A' * (b - A * x)) / norm(A' * b);
endfunction

function r = vantra_relres(A, b, x)
    r = norm(b - A * x) / norm(b);
endfunction

// Console capture: id = vantra_capture_start(); ...; t = vantra_capture_end(id).
function id = vantra_capture_start()
    f = TMPDIR + "/vantra_console.txt";
    if isfile(f) then
        deletefile(f);
    end
    id = diary(f, "new");
endfunction

function t = vantra_capture_end(id)
    diary(id, "close");
    t = strcat(mgetl(TMPDIR + "/vantra_console.txt"), ascii(10));
endfunction

function vantra_check_contains(text, piece)
    text = strcat(text, ascii(10));
    if strindex(text, piece) == [] then
        error(msprintf("expected ""%s"" in: %s", piece, text));
    end
endfunction
