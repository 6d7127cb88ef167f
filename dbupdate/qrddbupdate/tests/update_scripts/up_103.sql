/* [version:3.7.0] */
/* [comment:Base series] */
create table T_UP_103 (I integer);
