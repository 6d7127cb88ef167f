/* [version:3.7.2] */
/* [comment: second of 3.7.2] */
create table T_UP_200 (I integer)
