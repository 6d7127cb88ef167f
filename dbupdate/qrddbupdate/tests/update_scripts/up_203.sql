/* [version:3.8.0] */
/* [version dependent] */
create table T_UP_203 (I integer);
