// Builds the toolbox's help from the DocBook pages of <root>/help/en_US into
// <root>/jar/scilab_en_US_help.jar (the help browser's chapter) and
// <root>/html/en_US (HTML pages). Needs a Scilab with Java (the full package);
// the caller sets vantra_help_root first:
//   scilab -nw -nb -quit -e "vantra_help_root = '<root>'; exec('help/build_help.sce', -1);"
function vantra_build_help(root)
    pages = root + "/help/en_US";
    tbx_build_help("vantra", pages);
    xmltohtml(pages, "vantra", "en_US");
    if ~isfile(root + "/jar/scilab_en_US_help.jar") then
        error(msprintf("vantra: the help jar was not built in %s/jar\n", root));
    end
endfunction

vantra_build_help(vantra_help_root);
clear vantra_build_help;
