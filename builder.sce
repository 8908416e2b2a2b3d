// Builds the vantra toolbox with CMake (libraries, the Scilab module and the
// message catalogues): exec builder.sce from Scilab, then exec loader.sce.
function vantra_build_toolbox()
    root = get_absolute_file_path("builder.sce");
    build = root + "build";
    commands = ["cmake -S """ + root + """ -B """ + build + """ -DCMAKE_BUILD_TYPE=Release";
                "cmake --build """ + build + """ -j 4"];
    for k = 1:size(commands, "*")
        mprintf("%s\n", commands(k));
        [out, status] = unix_g(commands(k) + " 2>&1");
        mprintf("%s\n", out);
        if status <> 0 then
            error(msprintf("vantra: build step failed (%d): %s\n", status, commands(k)));
        end
    end
    // CMake skips the Scilab module when Scilab's headers are missing: say so
    // here rather than let the loader fail later.
    if ~isfile(build + "/lib/libvantra_scilab.so") then
        error(msprintf("vantra: the build did not produce the Scilab module %s (are Scilab''s development headers, package scilab-include, installed?)\n", build + "/lib/libvantra_scilab.so"));
    end
    if isfile(build + "/jar/scilab_en_US_help.jar") then
        mprintf("vantra: help built: %s/jar/scilab_en_US_help.jar, %s/doc/html/index.html\n", build, build);
    else
        mprintf("vantra: help not built (it needs Debian''s full scilab package; without a display, also xvfb)\n");
    end
    mprintf("vantra: built; exec(""%sloader.sce"", -1) loads the toolbox.\n", root);
endfunction

vantra_build_toolbox();
clear vantra_build_toolbox;
