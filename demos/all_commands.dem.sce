// Solves one sparse least-squares problem with the automatic command and the
// seven methods and prints, for each, why it stopped (info.status), the
// iterations, the relative residual ||b - A x||/||b||, the normal-equations
// residual ||A'(b - A x)||/||A'b|| and the time.
//
// The problem: a tall, mildly ill-conditioned sparse matrix (4000 x 800, a
// few entries per column, a scaled identity block for full rank) and an
// inconsistent right-hand side. Set VANTRA_DEMO_MATRIX to a Harwell-Boeing
// file to solve that matrix instead (b = A*ones + a perturbation).
function vantra_demo_all_commands()
    // Not named "file": ReadHBSparse calls Scilab's file() function, which a
    // variable of that name would hide.
    matrix_path = getenv("VANTRA_DEMO_MATRIX", "");
    if matrix_path <> "" then
        if ~isfile(matrix_path) then
            error(msprintf("vantra demo: VANTRA_DEMO_MATRIX names no file: %s\n", matrix_path));
        end
        A = ReadHBSparse(matrix_path);
        mprintf("matrix: %s\n", matrix_path);
    else
        rand("seed", 11);
        m = 4000; n = 800;
        d = sparse([1:n; 1:n]', 1 + 9 * (1:n)' / n, [n, n]);
        A = [d; sprand(m - n, n, 0.004)];
        mprintf("matrix: generated, tall and mildly ill-conditioned\n");
    end
    [m, n] = size(A);
    rand("seed", 5);
    b = A * ones(n, 1) + 1e-2 * (rand(m, 1) - 0.5);
    mprintf("m = %d, n = %d, nnz = %d\n\n", m, n, nnz(A));
    mprintf("%-22s %-14s %10s %14s %14s %10s\n", "method", "status", "iterations", "relres", ..
            "nrel", "seconds");
    commands = ["vantra_lsq", "vantra_gmresba", "vantra_gmresab", "vantra_rifgmresba", "vantra_rifgmresab", ..
                "vantra_grevgmresba", "vantra_grevgmresab", "vantra_nrsorgmresba"];
    for k = 1:size(commands, "*")
        f = commands(k);
        tic();
        try
            execstr("[x, it, res, info] = " + f + "(A, b);");
        catch
            [msg, code] = lasterror();
            mprintf("%-22s error %d: %s\n", f, code, msg);
            continue;
        end
        t = toc();
        r = b - A * x;
        mprintf("%-22s %-14s %10d %14.3e %14.3e %10.3f\n", f, info.status, it, norm(r) / norm(b), ..
                norm(A' * r) / norm(A' * b), t);
    end
    mprintf("\nEvery command judges x on the measures recomputed from it: BA-GMRES and\n");
    mprintf("NR-SOR on ||A''(b - A x)||/||A''b||; AB-GMRES on ||b - A x||/||b||, or, for an\n");
    mprintf("inconsistent problem like this one, on reaching its least-squares solution\n");
    mprintf("(status least_squares).\n");
endfunction

vantra_demo_all_commands();
clear vantra_demo_all_commands;
