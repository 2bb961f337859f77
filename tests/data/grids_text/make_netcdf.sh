#!/bin/sh
# Builds the netCDF fixtures of the header reader tests from CDL text with
# ncgen (netcdf-bin). Run from this folder: sh make_netcdf.sh
set -e
gen() {  # gen NAME KIND CDL
    printf '%s\n' "$3" > "$1.cdl"
    ncgen -k "$2" -o "$1.nc" "$1.cdl"
    rm -f "$1.cdl"
}

# COARDS layout, gridline registration, y ascending: 101 x 51 nodes over
# 0..1000 and 0..500. z holds 7.5 at its first node.
gen nc_coards classic 'netcdf nc_coards {
dimensions: x = 101 ; y = 51 ;
variables:
  double x(x) ; x:actual_range = 0., 1000. ;
  double y(y) ; y:actual_range = 0., 500. ;
  float z(y, x) ; z:actual_range = -3., 12. ;
// global attributes:
  :Conventions = "COARDS/CF-1.0" ;
data:
  x = 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400, 410, 420, 430, 440, 450, 460, 470, 480, 490, 500, 510, 520, 530, 540, 550, 560, 570, 580, 590, 600, 610, 620, 630, 640, 650, 660, 670, 680, 690, 700, 710, 720, 730, 740, 750, 760, 770, 780, 790, 800, 810, 820, 830, 840, 850, 860, 870, 880, 890, 900, 910, 920, 930, 940, 950, 960, 970, 980, 990, 1000 ;
  y = 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400, 410, 420, 430, 440, 450, 460, 470, 480, 490, 500 ;
  z = 7.5 ;
}'

# Pixel registration (global node_offset after Conventions), 100 x 50 cells,
# y descending, scale 0.5, offset 100, NaN fill value; a 16-bit global
# attribute of three values (two bytes of padding) comes first.
gen nc_pixel classic 'netcdf nc_pixel {
dimensions: x = 100 ; y = 50 ;
variables:
  float x(x) ; x:actual_range = 0., 1000. ;
  float y(y) ; y:actual_range = 0., 500. ;
  short z(y, x) ; z:scale_factor = 0.5 ; z:add_offset = 100. ; z:_FillValue = -32768s ;
  z:actual_range = 1., 2. ; z:missing = NaNf ;
// global attributes:
  :odd = 1s, 2s, 3s ;
  :Conventions = "COARDS" ;
  :node_offset = 1 ;
data:
  y = 495, 485, 475, 465, 455, 445, 435, 425, 415, 405, 395, 385, 375, 365, 355, 345, 335, 325, 315, 305, 295, 285, 275, 265, 255, 245, 235, 225, 215, 205, 195, 185, 175, 165, 155, 145, 135, 125, 115, 105, 95, 85, 75, 65, 55, 45, 35, 25, 15, 5 ;
}'

# The same registration with node_offset before the Conventions attribute.
gen nc_offset_first classic 'netcdf nc_offset_first {
dimensions: x = 4 ; y = 2 ;
variables:
  double x(x) ; x:actual_range = 0., 40. ;
  double y(y) ; y:actual_range = 0., 20. ;
  float z(y, x) ;
  :node_offset = 1 ;
  :Conventions = "COARDS" ;
data: y = 5, 15 ;
}'

# Fill values: NaN gives the standard blank, -9 stays -9.
gen nc_fillnan classic 'netcdf nc_fillnan {
dimensions: x = 3 ; y = 2 ;
variables:
  double x(x) ; x:actual_range = 1., 3. ;
  double y(y) ; y:actual_range = 1., 2. ;
  float z(y, x) ; z:_FillValue = NaNf ;
  :Conventions = "COARDS" ;
data: y = 1, 2 ;
}'
gen nc_fill9 classic 'netcdf nc_fill9 {
dimensions: x = 3 ; y = 2 ;
variables:
  double x(x) ; x:actual_range = 1., 3. ;
  double y(y) ; y:actual_range = 1., 2. ;
  double z(y, x) ; z:_FillValue = -9. ;
  :Conventions = "COARDS" ;
data: y = 1, 2 ; z = 4, 5, 6, 7, 8, 9 ;
}'

# COARDS without a variable z: the data are the last variable's.
gen nc_noz classic 'netcdf nc_noz {
dimensions: y = 2 ; x = 3 ;
variables:
  double x(x) ; x:actual_range = 1., 3. ;
  double y(y) ; y:actual_range = 1., 2. ;
  float elev(y, x) ;
  :Conventions = "COARDS" ;
data: y = 1, 2 ; elev = 11, 12, 13, 14, 15, 16 ;
}'

# The older layout: z one-dimensional, described by its companion variables.
gen nc_old classic 'netcdf nc_old {
dimensions: side = 2 ; xysize = 12 ;
variables:
  double x_range(side) ; double y_range(side) ; double z_range(side) ;
  double spacing(side) ; int dimension(side) ;
  float z(xysize) ; z:scale_factor = 2. ; z:add_offset = 1. ; z:_FillValue = -5.f ; z:node_offset = 0 ;
  :title = "old layout" ;
data:
  x_range = 10, 40 ; y_range = -20, 0 ; z_range = 0.5, 9.5 ; spacing = 10, 10 ; dimension = 4, 3 ;
  z = 3.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ;
}'

# Single-precision attributes: the value range 1, 2 and an x range of 0, 1000
# whose bytes the tests overwrite (FF FF FF FF, NaN).
gen nc_float_atts classic 'netcdf nc_float_atts {
dimensions: x = 3 ; y = 2 ;
variables:
  float x(x) ; x:actual_range = 0.f, 1000.f ;
  float y(y) ; y:actual_range = 1.f, 2.f ;
  float z(y, x) ; z:actual_range = 5.f, 6.f ;
  :Conventions = "COARDS" ;
data: y = 1, 2 ;
}'

# Not usable: three dimensions; no dimensions; a CF layout; 64-bit offsets;
# more variables than the reader keeps.
gen nc_3dims classic 'netcdf nc_3dims {
dimensions: x = 2 ; y = 2 ; t = 1 ;
variables: float z(t, y, x) ;
}'
gen nc_nodims classic 'netcdf nc_nodims {
  :Conventions = "COARDS" ;
}'
gen nc_cf classic 'netcdf nc_cf {
dimensions: x = 3 ; y = 2 ;
variables:
  double x(x) ; double y(y) ; float Band1(y, x) ;
  :Conventions = "CF-1.5" ;
}'
gen nc_offset64 64-bit-offset 'netcdf nc_offset64 {
dimensions: x = 3 ; y = 2 ;
variables:
  double x(x) ; x:actual_range = 1., 3. ;
  double y(y) ; y:actual_range = 1., 2. ;
  float z(y, x) ;
  :Conventions = "COARDS" ;
}'
vars=""
i=1
while [ $i -le 33 ]; do vars="$vars int v$i ;"; i=$((i + 1)); done
gen nc_manyvars classic "netcdf nc_manyvars {
dimensions: x = 3 ; y = 2 ;
variables: $vars
  :Conventions = \"COARDS\" ;
}"
