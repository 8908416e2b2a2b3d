// Loads the vantra toolbox: exec("<path>/loader.sce", -1) from any folder,
// after the build (exec builder.sce, or cmake), makes the seven commands available.
exec(get_absolute_file_path("loader.sce") + "etc/vantra.start", -1);
