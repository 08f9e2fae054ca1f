# The same sources give the same programs wherever they are built: the
# names of the source and build directories stay out of what the
# compiler writes (file names in messages, debug information, and so the
# build ID), as Debian's reproducible builds require. Two clones of one
# commit in different directories then pack byte-identical packages
# (`./setup.sh --package` dates every file in them by the last commit).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
