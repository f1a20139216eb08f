# The layers of the code: for each folder, the folders of src/ that its files
# may include from (besides its own); a folder earlier in SETUP_LAYERS never
# uses a later one. The build reads this table twice: each folder of src/ is
# a library linked only with the folders it may use, and the include check
# (check_layers.cmake, the test native.layers) refuses any other include.
set(SETUP_LAYERS base files package images toolkit system controls setup)

set(LAYER_USES_base "")
set(LAYER_USES_files base)
set(LAYER_USES_package base files)
set(LAYER_USES_images base files package)
set(LAYER_USES_toolkit base files images)
set(LAYER_USES_system base files package)
set(LAYER_USES_controls base files images toolkit)
set(LAYER_USES_setup base files package images toolkit system controls)
# The tools link the portable core only.
set(LAYER_USES_tools/makesetup base files package images)
set(LAYER_USES_tools/skin base files images)
set(LAYER_CHECKED_FOLDERS ${SETUP_LAYERS} tools/makesetup tools/skin)
