/* [version:3.8.3] */
create table T_UP_205 (I integer);
